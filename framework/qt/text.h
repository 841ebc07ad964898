// The program's texts for Qt. Texts reach the presentation as bytes: the
// resources in ASCII, data from the source in UTF-8 or, as the earlier
// edition stored it, in Windows-1252. Valid UTF-8 is read as such; anything
// else as Windows-1252, so that no name turns into replacement marks.
// Control characters other than line feed and tab are shown escaped.
#pragma once

#include <QString>

#include <string_view>

QString ToQString(std::string_view text);
