// Copyright © 2026 Zoë
const char* name = "café";
