# Third-party libraries of the host layer.
# Wavefront OBJ import/export (host/kvhost/obj_io.cpp) parses with
# tinyobjloader's double build, so float coordinates survive a round trip.
find_package(tinyobjloader CONFIG REQUIRED)
# kvhostlib is defined after this file is included: link it once the
# directory has been processed.
cmake_language(DEFER CALL target_link_libraries kvhostlib PRIVATE tinyobjloader::tinyobjloader_double)
# Bitmaps (host/bmm) decode PNG through libpng and JPEG through libjpeg-turbo.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(kvsdk PRIVATE PNG::PNG JPEG::JPEG)
