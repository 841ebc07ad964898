// Reading of private-profile (INI) files, the way the program and the
// framework look up their settings. Nothing here ever writes an INI file.
//
// A file is a list of "[section]" headers each followed by "key=value" lines.
// Sections and keys are matched without regard to case; blanks around names
// and values are dropped, and one pair of matching quotes around a value is
// removed. Lines starting with ';' are comments. Where a section or key occurs
// twice, the first one counts. A file that starts with a UTF-8 byte-order
// mark is read as UTF-8, one with a UTF-16 mark as UTF-16; values come back
// in UTF-8 (a file without a mark: its bytes; on Windows those that are no
// UTF-8 read in the ANSI code page).
#pragma once

#include <string>

// The folder where INI files are kept: $XDG_CONFIG_HOME, or ~/.config when
// that is unset or empty.
std::string IniDirectory();

// The path a file name given to the readers below stands for: a bare file
// name (no '/') is looked up in IniDirectory(); any other name is used as is.
std::string IniFilePath(const char* file_name);

// Copies the value of `key` in `section` of `file_name` into `buffer`, or
// `default_value` (null meaning "") when the file, the section or the key is
// missing. At most size-1 characters are copied and the text is always
// NUL-terminated (when size > 0). Returns the number of characters copied.
int GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                            char* buffer, int size, const char* file_name);

// The value as an integer (its leading decimal digits with an optional sign;
// 0 when it starts with none), or `default_value` when the key is missing.
int GetPrivateProfileInt(const char* section, const char* key, int default_value,
                         const char* file_name);

// The same lookup as GetPrivateProfileString without any length limit.
std::string ReadPrivateProfileString(const char* section, const char* key,
                                     const char* default_value, const char* file_name);
