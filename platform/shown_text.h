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

// A text from outside the program (a name or a value read from the source)
// as it stands inside a line the program writes: escaped as EscapeControls
// escapes, and line feed and tab too (\x0A, \x09), so that the text cannot
// start a line of its own or move the rest of one; and every character a
// reader cannot see or cannot tell from a plain space (no-break and other
// spaces, zero-width characters, the marks of writing direction, the soft
// hyphen) by its code, as <U+00A0>.
std::string ShownText(std::string_view utf8);
