# The build for a web page (emscripten: emcmake cmake -S . -B build-web
# -DVELMORA_HOST_TOOLS=build/velmora-host-tools.cmake). The program, the software device with its
# portable span kernels in WebAssembly SIMD, and the web host (platform/host/web_*), linked to
# velmora.js and velmora.wasm, then laid out with the page in site/: a static folder any web
# server can serve. One thread, so no special server headers are needed.

set(VELMORA_WEB_NODE_MODULES ${CMAKE_BINARY_DIR}/node_modules CACHE PATH
  "node_modules holding chiptune3 (npm ci with platform/host/web/package.json; ./run web does it)")
if(NOT EXISTS ${VELMORA_WEB_NODE_MODULES}/chiptune3/chiptune3.js)
  message(FATAL_ERROR "chiptune3 is not in ${VELMORA_WEB_NODE_MODULES}: run npm ci there with "
    "platform/host/web/package.json and its package-lock.json (./run web does it)")
endif()

# The machine's libraries are the browser's. (The AVX kernels compile to nothing but their
# stand-ins here; the portable kernels draw.)
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX
  "/platform/host/(sdl_|font_lookup|png_file|frame_capture|yuv_frames|capture_progress|output_checks|run_host|headless_run|window_icon|web_main)")
# The page's GL context is the canvas's, not EGL's.
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX "/platform/(win32/gdi_text|sound/music_module|gles/egl_context)\\.cpp$")

add_compile_options(-msimd128 -mbulk-memory)
add_library(velmora_platform STATIC ${PLATFORM_SOURCES} ${XFILE_TEMPLATES_SOURCE})
target_include_directories(velmora_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(velmora_platform PRIVATE VELMORA_VERSION="${PROJECT_VERSION}")

file(GLOB PROGRAM_SOURCES CONFIGURE_DEPENDS app/*.cpp setup/*.cpp render/*.cpp assets/*.cpp scenes/*.cpp)
add_library(velmora_program STATIC ${PROGRAM_SOURCES})
target_link_libraries(velmora_program PUBLIC velmora_platform)

cmake_policy(SET CMP0116 NEW)
add_subdirectory(tools/resource_compiler)
add_subdirectory(tools/geometry)
add_subdirectory(tools/media)
velmora_embed_resources(velmora_resources ${CMAKE_CURRENT_SOURCE_DIR}/resources/manifest.txt
  DEPENDS velmora_media_assets velmora_geometry_assets)

set(WEB_PAGE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/platform/host/web)
add_executable(velmora platform/host/web_main.cpp bench/page_scene_frames.cpp)
set_target_properties(velmora PROPERTIES SUFFIX .js)
target_link_libraries(velmora PRIVATE velmora_program velmora_resources)
# The program waits inside its own message loop; ASYNCIFY lets those waits give the browser its turn.
# Nothing that draws ever waits, so the drawing code is left as it is (instrumented, a scene's
# frames took 10 to 25 % longer).
target_link_options(velmora PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_IMPORTS=['velmora_web_next_frame']"
  "-sASYNCIFY_REMOVE=['PrimitiveAssembly::*','SoftwareDevice::*','*Scene::*','Surface::*','*Kernel*','DrawMesh*','*PresentFrame*','HardwareDevice::*','WebGpuContext::*']"
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=4194304
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sENVIRONMENT=web "-sEXPORTED_RUNTIME_METHODS=['callMain','FS']")

# The folder to serve. Files are copied only when they changed, so that their compressed copies
# are made again only then.
set(WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(WEB_PAGE_FILES page.js page.css front.webp)
set(WEB_CHIPTUNE_FILES chiptune3.js chiptune3.worklet.js libopenmpt.worklet.js LICENSE)
set(WEB_FONT /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf)
list(TRANSFORM WEB_PAGE_FILES PREPEND ${WEB_PAGE_DIR}/ OUTPUT_VARIABLE WEB_PAGE_SOURCES)
list(TRANSFORM WEB_CHIPTUNE_FILES PREPEND ${VELMORA_WEB_NODE_MODULES}/chiptune3/ OUTPUT_VARIABLE WEB_CHIPTUNE_SOURCES)
set(WEB_LAID_OUT velmora.js velmora.wasm page.js page.css front.webp Traumati.xm LiberationSans-Regular.ttf icon.png
  chiptune3/chiptune3.js chiptune3/chiptune3.worklet.js chiptune3/libopenmpt.worklet.js chiptune3/LICENSE)
list(TRANSFORM WEB_LAID_OUT PREPEND ${WEB_SITE_DIR}/ OUTPUT_VARIABLE WEB_LAID_OUT_FILES)
add_custom_command(OUTPUT ${WEB_LAID_OUT_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE_DIR}/chiptune3
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:velmora> $<TARGET_FILE_DIR:velmora>/velmora.wasm
          ${WEB_PAGE_SOURCES} ${VELMORA_GENERATED_DIR}/Traumati.xm ${WEB_FONT} ${WEB_SITE_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_CHIPTUNE_SOURCES} ${WEB_SITE_DIR}/chiptune3/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMORA_GENERATED_DIR}/icons/64x64/apps/velmora.png ${WEB_SITE_DIR}/icon.png
  DEPENDS velmora velmora_media_assets ${WEB_PAGE_SOURCES} ${WEB_CHIPTUNE_SOURCES}
  COMMENT "Laying out the page in ${WEB_SITE_DIR}")
# The page carries the program's size, for its progress while the program arrives compressed.
add_custom_command(OUTPUT ${WEB_SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -DPAGE=${WEB_PAGE_DIR}/index.html -DPROGRAM=${WEB_SITE_DIR}/velmora.wasm
          -DOUTPUT=${WEB_SITE_DIR}/index.html -P ${CMAKE_CURRENT_LIST_DIR}/web_page.cmake
  DEPENDS ${WEB_PAGE_DIR}/index.html ${WEB_SITE_DIR}/velmora.wasm ${CMAKE_CURRENT_LIST_DIR}/web_page.cmake)

# Compressed copies beside the files a visit fetches (not the pictures, which are compressed
# already), for servers that send them as they are: nginx with gzip_static on, Caddy with
# file_server { precompressed br gzip }. Brotli's where Debian's brotli is installed.
find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(BROTLI_PROGRAM brotli)
if(NOT BROTLI_PROGRAM)
  message(STATUS "No brotli: the site gets .gz copies only (apt-get install brotli adds .br)")
endif()
set(WEB_COMPRESSED index.html velmora.js velmora.wasm page.js page.css Traumati.xm LiberationSans-Regular.ttf
  chiptune3/chiptune3.js chiptune3/chiptune3.worklet.js chiptune3/libopenmpt.worklet.js)
set(WEB_COMPRESSED_FILES)
foreach(name IN LISTS WEB_COMPRESSED)
  set(file ${WEB_SITE_DIR}/${name})
  set(outputs ${file}.gz)
  set(commands COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${file})
  if(BROTLI_PROGRAM)
    list(APPEND outputs ${file}.br)
    list(APPEND commands COMMAND ${BROTLI_PROGRAM} -q 11 -w 24 -f -o ${file}.br ${file})
  endif()
  add_custom_command(OUTPUT ${outputs} ${commands} DEPENDS ${file} COMMENT "Compressing ${name}")
  list(APPEND WEB_COMPRESSED_FILES ${outputs})
endforeach()
add_custom_target(velmora_site ALL DEPENDS ${WEB_LAID_OUT_FILES} ${WEB_SITE_DIR}/index.html ${WEB_COMPRESSED_FILES})
