# The Windows build's JSON headers are the target cmake/windows.cmake defines
# (nlohmann_json::nlohmann_json); find_package(nlohmann_json) finds that one.
set(nlohmann_json_FOUND TRUE)
set(nlohmann_json_VERSION 3)
