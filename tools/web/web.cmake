# The browser build (emcmake cmake, from tools/web/build.sh): the whole game as one WebAssembly
# program drawn with WebGL 2. The libraries come from NY_WEB_PREFIX (tools/web/libs.sh); the
# header-only ones from the system's include folder, one folder each.
set(NY_WEB_PREFIX "" CACHE PATH "The libraries built by tools/web/libs.sh")
option(NY_WEB_THREADS "Real threads (the page needs cross-origin isolation)" OFF)
if(NOT NY_WEB_PREFIX)
  message(FATAL_ERROR "the browser build is made by tools/web/build.sh (NY_WEB_PREFIX is not set)")
endif()

# Only the folders the game needs from /usr/include: all of it would bring the host's C library.
set(sysinc ${CMAKE_BINARY_DIR}/sysinc)
file(MAKE_DIRECTORY ${sysinc}/AL)
foreach(d glm nlohmann fmt CLI stb)
  if(NOT EXISTS ${sysinc}/${d})
    file(CREATE_LINK /usr/include/${d} ${sysinc}/${d} SYMBOLIC)
  endif()
endforeach()
# Emscripten's OpenAL brings al.h and alc.h; the extension headers come from Debian's, beside
# them, as they include them by their bare names.
foreach(h alext.h efx.h)
  if(NOT EXISTS ${sysinc}/AL/${h})
    file(CREATE_LINK /usr/include/AL/${h} ${sysinc}/AL/${h} SYMBOLIC)
  endif()
endforeach()
foreach(h al.h alc.h)
  if(NOT EXISTS ${sysinc}/AL/${h})
    file(CREATE_LINK ${EMSCRIPTEN_ROOT_PATH}/cache/sysroot/include/AL/${h} ${sysinc}/AL/${h} SYMBOLIC)
  endif()
endforeach()

set(variant single)
set(thread_flags)
if(NY_WEB_THREADS)
  set(variant threads)
  set(thread_flags -pthread)
endif()

file(GLOB_RECURSE NY_WEB_SRCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
# The desktop's own: its entry point (the page's is src/platform/web) and libcurl's HTTP client
# (the browser's fetch stands in).
list(REMOVE_ITEM NY_WEB_SRCS ${CMAKE_SOURCE_DIR}/src/main.cpp
     ${CMAKE_SOURCE_DIR}/src/platform/net/http.cpp)

add_executable(nightyard ${NY_WEB_SRCS} ${CMAKE_SOURCE_DIR}/tools/web/stb_parts.c)
set_source_files_properties(${CMAKE_SOURCE_DIR}/tools/web/stb_parts.c PROPERTIES COMPILE_OPTIONS -w)
set_target_properties(nightyard PROPERTIES OUTPUT_NAME nightyard-${variant} SUFFIX .js)
include(src/platform/render/shaders/shaders.cmake)
ny_embed_shaders(nightyard)
target_include_directories(nightyard PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(nightyard SYSTEM PRIVATE ${CMAKE_SOURCE_DIR}/tools/web/include ${sysinc}
                           ${NY_WEB_PREFIX}/include ${NY_WEB_PREFIX}/include/bullet
                           ${NY_WEB_PREFIX}/include/recastnavigation)
target_compile_definitions(nightyard PRIVATE NY_VERSION="${PROJECT_VERSION}" GLM_FORCE_XYZW_ONLY
                           GLM_ENABLE_EXPERIMENTAL FMT_HEADER_ONLY AL_APIENTRY= ALC_APIENTRY=
                           NY_DATA_DIR="/data")
set(NY_WEB_WARNINGS -Wall -Wextra -Wno-deprecated-experimental-coroutine)
if(NY_WERROR)
  list(APPEND NY_WEB_WARNINGS -Werror)
endif()
# The game catches exceptions (bad level data is said and survived), which emscripten leaves out
# unless asked.
target_compile_options(nightyard PRIVATE ${NY_WEB_WARNINGS} -mtail-call -fexceptions ${thread_flags})
target_link_directories(nightyard PRIVATE ${NY_WEB_PREFIX}/lib)
target_link_libraries(nightyard PRIVATE SDL2 bullet recast sqlite3 openal idbfs.js)
target_link_options(nightyard PRIVATE -mtail-call -fexceptions ${thread_flags}
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -sENVIRONMENT=web,worker
  -sEXPORTED_RUNTIME_METHODS=FS,ccall -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  --js-library ${CMAKE_SOURCE_DIR}/src/platform/web/browser.js)
set_property(TARGET nightyard APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/browser.js)
if(NY_WEB_THREADS)
  # The simulated ad networks' three workers start at once, before the page can return to the
  # browser to make more: their threads are made when the page loads.
  target_link_options(nightyard PRIVATE -sPTHREAD_POOL_SIZE=6)
endif()
