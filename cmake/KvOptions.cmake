# Build switches shared by every target.
option(KV_BUILD_TESTS "Build the GoogleTest suites" ON)
option(KV_BUILD_BENCH "Build the Google Benchmark programs" ON)
option(KV_WERROR "Treat warnings in our code as errors" ON)
set(KV_SANITIZE "" CACHE STRING "Sanitizers: empty, address (ASan+UBSan) or thread (TSan)")

if(KV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(KV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT KV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KV_SANITIZE must be empty, address or thread")
endif()

# Our own code is held to warnings-as-errors; call this on every target we write.
function(kv_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Parameter-block tables pass points and colours through varargs, as the
    # host's descriptors do; they are trivially copyable.
    target_compile_options(${target} PRIVATE -Wno-non-pod-varargs)
  endif()
  if(NOT KV_SANITIZE STREQUAL "" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow-based buffer warnings misfire on sanitizer-instrumented code;
    # the normal build keeps them as errors.
    target_compile_options(${target} PRIVATE -Wno-error=stringop-overflow -Wno-error=array-bounds
      -Wno-error=stringop-overread -Wno-error=maybe-uninitialized -Wno-error=restrict)
  endif()
endfunction()

find_package(Threads REQUIRED)
