# The web site, in build/web/site: the program (quillmoss.js and quillmoss.wasm), its data
# (quillmoss.data: the images' pixels and the font's glyphs, laid out in the program's file system
# where the game reads them), the code and the data compressed as well (.gzip), the page's own
# files (src/kit/web/page, copied as they are) and its lines in each language of the catalogues
# (text.js).
set(QUILLMOSS_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE INTERNAL "")
# The program's options, for the site and for its test variants.
set(QUILLMOSS_WEB_LINK_OPTIONS
  -sMODULARIZE=1 -sEXPORT_NAME=Quillmoss -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=8MB -sTOTAL_STACK=256KB
  -sEXPORTED_RUNTIME_METHODS=[callMain] -sINCOMING_MODULE_JS_API=[canvas,fitArea,onEnded,lockState,releaseLock,tellPlayer,languages,locateFile,print,printErr,preRun,noInitialRun,onAbort,wasmBinary,getPreloadedPackage]
  "SHELL:--preload-file ${web_carried_images}@/img"
  "SHELL:--preload-file ${web_glyphs}@/font/glyphs"
  CACHE INTERNAL "")

# The program's code and data are kept compressed beside themselves as well (NAME.gzip, a suffix
# no host takes for an encoding of its own), for a page in a browser that inflates them
# (page/program-files.js): the site is small on a host that sends files as they lie. gzip -n
# writes neither the file's name nor its time, so that the same build gives the same bytes.
find_program(QUILLMOSS_GZIP NAMES gzip NO_CMAKE_FIND_ROOT_PATH REQUIRED)
function(web_program target folder)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME quillmoss SUFFIX .js
                        RUNTIME_OUTPUT_DIRECTORY ${folder})
  target_link_options(${target} PRIVATE ${QUILLMOSS_WEB_LINK_OPTIONS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web_carried_image_files} ${web_glyphs})
  add_dependencies(${target} web_data web_images)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${QUILLMOSS_GZIP} -9 -n -k -f -S .gzip ${folder}/quillmoss.wasm ${folder}/quillmoss.data
    COMMENT "Compressing the program's code and data (gzip -9 -n)"
    VERBATIM)
endfunction()
web_program(quillmoss ${QUILLMOSS_SITE_DIR})

file(GLOB_RECURSE page_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src/kit/web/page
     ${PROJECT_SOURCE_DIR}/src/kit/web/page/*)
# The page itself is written with its other files' lines (below).
list(REMOVE_ITEM page_files index.html)
set(page_outputs)
foreach(file IN LISTS page_files)
  add_custom_command(OUTPUT ${QUILLMOSS_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/src/kit/web/page/${file}
            ${QUILLMOSS_SITE_DIR}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/kit/web/page/${file}
    VERBATIM)
  list(APPEND page_outputs ${QUILLMOSS_SITE_DIR}/${file})
endforeach()
# The page's own lines in each language of the catalogues, a script the page reads before its own,
# and the page with its line for a browser without scripts in each of them, written by a tool the
# build machine's compiler makes.
set(page_text_tool ${CMAKE_BINARY_DIR}/page_text)
set(page_text_sources ${PROJECT_SOURCE_DIR}/tools/page_text.cpp ${PROJECT_SOURCE_DIR}/src/kit/catalogue.cpp)
add_custom_command(OUTPUT ${page_text_tool}
  COMMAND ${QUILLMOSS_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -iquote ${PROJECT_SOURCE_DIR}/src/kit
          ${page_text_sources} -o ${page_text_tool}
  DEPENDS ${page_text_sources} ${PROJECT_SOURCE_DIR}/src/kit/catalogue.h
  COMMENT "Building the host tool page_text"
  VERBATIM)
set(page_text_catalogues)
foreach(language IN LISTS QUILLMOSS_LANGUAGES)
  list(APPEND page_text_catalogues
       ${language}=${QUILLMOSS_CATALOGUES_DIR}/${language}/LC_MESSAGES/quillmoss.mo)
endforeach()
add_custom_command(OUTPUT ${QUILLMOSS_SITE_DIR}/text.js ${QUILLMOSS_SITE_DIR}/index.html
  COMMAND ${page_text_tool} ${QUILLMOSS_SITE_DIR}/text.js ${QUILLMOSS_SITE_DIR}/index.html
          ${PROJECT_SOURCE_DIR}/po/quillmoss.pot src/kit/web/page/ ${page_text_catalogues}
  DEPENDS ${page_text_tool} ${PROJECT_SOURCE_DIR}/po/quillmoss.pot ${QUILLMOSS_CATALOGUE_FILES}
          ${PROJECT_SOURCE_DIR}/src/kit/web/page/index.html
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  VERBATIM)
list(APPEND page_outputs ${QUILLMOSS_SITE_DIR}/text.js ${QUILLMOSS_SITE_DIR}/index.html)
add_custom_target(site_page ALL DEPENDS ${page_outputs})
add_dependencies(site_page catalogues)

# The app's icons, as imagegen paints them for the desktop, and the one it paints for launchers
# that cut an icon to their own shape; the pictures an install dialog shows, as tools/screenshots
# renders them for the README: on a wide screen, and on a phone held upright.
set(icon_outputs)
foreach(file IN ITEMS icons/48.png icons/64.png icons/128.png icons/192.png icons/256.png
                      icons/512.png icons/maskable-512.png
                      screenshots/play.png screenshots/play-upright.png)
  get_filename_component(name ${file} NAME)
  if(file MATCHES "^icons/")
    set(source ${PROJECT_SOURCE_DIR}/packaging/icons/${name})
  else()
    set(source ${PROJECT_SOURCE_DIR}/docs/${name})
  endif()
  add_custom_command(OUTPUT ${QUILLMOSS_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QUILLMOSS_SITE_DIR}/${file}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND icon_outputs ${QUILLMOSS_SITE_DIR}/${file})
endforeach()
add_custom_target(site_icons ALL DEPENDS ${icon_outputs})

# The service worker, written last over the finished site: the files it keeps for offline play
# and a cache name that changes with them. Run at every build, it rewrites the file only when
# that changes.
add_custom_target(site_service_worker ALL
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${QUILLMOSS_SITE_DIR}
          -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/service-worker.js.in
          -DOUTPUT=${QUILLMOSS_SITE_DIR}/service-worker.js
          -P ${CMAKE_CURRENT_LIST_DIR}/service_worker.cmake
  VERBATIM)
add_dependencies(site_service_worker quillmoss site_page site_icons)
