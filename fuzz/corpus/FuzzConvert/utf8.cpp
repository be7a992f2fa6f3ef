// Copyright © 2026 Zoë Brontë
const char* name = "café — 😀";
