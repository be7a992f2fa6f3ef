// What must hold of the page of any source, whatever its bytes.
#pragma once

#include <string>

// Checks the page written for a source holding these bytes: it starts with the
// head (declaring UTF-8 exactly when the source is UTF-8 with a non-ASCII byte)
// and ends with the tail; every LF in it ends a CR LF line end; and the text it
// shows (markup removed, the three entities decoded) is the source's lines as
// the memory stream delivers them, each cut at its first NUL and followed by a
// line end. Returns "" when all of that holds, or what does not.
std::string CheckPage(const std::string& source, const std::string& page);
