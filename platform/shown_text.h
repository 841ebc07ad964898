// Texts as they may be shown to a person. Much of what the program shows
// comes from outside it: names read from the source database, the driver's
// and SQLite's messages. Such a text may hold control characters, which a
// terminal would obey (ESC [ 2 J clears the screen) and a window would draw
// as nothing, and bytes that are no UTF-8 at all.
#pragma once

#include <string>
#include <string_view>

// The UTF-8 text `utf8` with every control character written out visibly:
// C0 controls and DEL as \xNN (ESC as \x1B, DEL as \x7F), C1 controls as
// \u00NN (CSI as \u009B), and every byte that is not part of a well-formed
// UTF-8 sequence as \xNN. Line feed and tab stay as they are: they only lay
// the text out. Backslashes are not doubled, so paths read as they are; the
// result is for reading, not for turning back into the text.
std::string EscapeControls(std::string_view utf8);
