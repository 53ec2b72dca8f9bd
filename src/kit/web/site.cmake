# The web site, in build/web/site: the program (quillmoss.js and quillmoss.wasm), its data
# (quillmoss.data: the images' pixels and the font's glyphs, laid out in the program's file system
# where the game reads them) and the page's own files (src/kit/web/page, copied as they are).
set(QUILLMOSS_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE INTERNAL "")
# The program's options, for the site and for its test variants.
set(QUILLMOSS_WEB_LINK_OPTIONS
  -sMODULARIZE=1 -sEXPORT_NAME=Quillmoss -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=8MB -sTOTAL_STACK=256KB
  -sEXPORTED_RUNTIME_METHODS=[callMain] -sINCOMING_MODULE_JS_API=[canvas,fitArea,onEnded,lockState,releaseLock,tellPlayer,locateFile,print,printErr,preRun,noInitialRun,onAbort,wasmBinary,getPreloadedPackage]
  "SHELL:--preload-file ${web_carried_images}@/img"
  "SHELL:--preload-file ${web_glyphs}@/font/glyphs"
  CACHE INTERNAL "")

function(web_program target folder)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME quillmoss SUFFIX .js
                        RUNTIME_OUTPUT_DIRECTORY ${folder})
  target_link_options(${target} PRIVATE ${QUILLMOSS_WEB_LINK_OPTIONS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web_carried_image_files} ${web_glyphs})
  add_dependencies(${target} web_data web_images)
endfunction()
web_program(quillmoss ${QUILLMOSS_SITE_DIR})

file(GLOB_RECURSE page_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src/kit/web/page
     ${PROJECT_SOURCE_DIR}/src/kit/web/page/*)
set(page_outputs)
foreach(file IN LISTS page_files)
  add_custom_command(OUTPUT ${QUILLMOSS_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/src/kit/web/page/${file}
            ${QUILLMOSS_SITE_DIR}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/kit/web/page/${file}
    VERBATIM)
  list(APPEND page_outputs ${QUILLMOSS_SITE_DIR}/${file})
endforeach()
add_custom_target(site_page ALL DEPENDS ${page_outputs})

# The app's icons, as imagegen paints them for the desktop.
set(icon_outputs)
foreach(size IN ITEMS 48 64 128 192 256)
  set(icon ${PROJECT_SOURCE_DIR}/packaging/icons/${size}.png)
  add_custom_command(OUTPUT ${QUILLMOSS_SITE_DIR}/icons/${size}.png
    COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${QUILLMOSS_SITE_DIR}/icons/${size}.png
    DEPENDS ${icon}
    VERBATIM)
  list(APPEND icon_outputs ${QUILLMOSS_SITE_DIR}/icons/${size}.png)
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
