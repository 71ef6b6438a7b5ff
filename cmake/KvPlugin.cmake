# Host SDK version constants by host year; the stand-in host serves all six.
set(KV_SDK_VERSION_2013 0x3A982800)
set(KV_SDK_VERSION_2014 0x3E802A00)
set(KV_SDK_VERSION_2015 0x42682C00)
set(KV_SDK_VERSION_2016 0x46502E00)
set(KV_SDK_VERSION_2017 0x4A383000)
set(KV_SDK_VERSION_2018 0x4E203200)

# kv_add_variant(<name> SOURCES ... [DEFINES ...] [LIBS ...])
# One object library per distinct variant, so sources compile once however
# many deliverables share them.
function(kv_add_variant name)
  cmake_parse_arguments(V "" "" "SOURCES;DEFINES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} OBJECT ${V_SOURCES})
  target_compile_definitions(${name} PRIVATE ${V_DEFINES})
  target_link_libraries(${name} PUBLIC kvsdk ${V_LIBS})
  target_include_directories(${name} PRIVATE ${V_INCLUDES})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  kv_strict(${name})
endfunction()

# kv_add_plugin(<deliverable> EXT <.dlm|.dlx|.gup> YEAR <year>
#               [OBJECTS <object libraries>] [SOURCES <year-specific sources>]
#               [DEFINES ...] [LIBS ...])
# Makes build/plugins/<deliverable><ext> (or OUTPUT_DIR), exporting only the
# host entry points.
function(kv_add_plugin name)
  cmake_parse_arguments(P "" "EXT;YEAR;OUTPUT_DIR" "OBJECTS;SOURCES;DEFINES;LIBS" ${ARGN})
  if(NOT P_OUTPUT_DIR)
    set(P_OUTPUT_DIR ${KV_PLUGIN_DIR})
  endif()
  if(NOT DEFINED KV_SDK_VERSION_${P_YEAR})
    message(FATAL_ERROR "kv_add_plugin(${name}): unknown host year ${P_YEAR}")
  endif()
  set(objs)
  foreach(o ${P_OBJECTS})
    list(APPEND objs $<TARGET_OBJECTS:${o}>)
  endforeach()
  add_library(${name} MODULE ${P_SOURCES} ${objs})
  target_compile_definitions(${name} PRIVATE KV_HOST_SDK=${P_YEAR} ${P_DEFINES})
  target_link_libraries(${name} PRIVATE kvsdk ${P_OBJECTS} ${P_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX "${P_EXT}"
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "${CMAKE_BINARY_DIR}/lib")
  target_link_options(${name} PRIVATE -Wl,--version-script=${KV_PLUGIN_EXPORTS} -Wl,--no-undefined)
  kv_strict(${name})
  if(P_OUTPUT_DIR STREQUAL KV_PLUGIN_DIR)
    set_property(GLOBAL APPEND PROPERTY KV_PLUGINS ${name})
  endif()
endfunction()

set(KV_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/plugin_exports.map)
