# Until the shatter folder's own CMakeLists adds the engine, the engine suites
# add it themselves.
if(NOT TARGET kvshatter_engine)
  add_subdirectory(${CMAKE_SOURCE_DIR}/shatter/engine ${CMAKE_BINARY_DIR}/shatter/engine)
endif()
