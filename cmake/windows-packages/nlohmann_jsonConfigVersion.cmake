# Any version asked for: the headers are Debian's (package nlohmann-json3-dev).
set(PACKAGE_VERSION 3)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
