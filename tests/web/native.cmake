# On Linux: the browser build's decoders and readers, built natively, against the Linux build's
# own (libpng, iconv), and the reference frames the browser tests compare the site's canvas with.
add_executable(webdata ${PROJECT_SOURCE_DIR}/tools/webdata.cpp
                       ${PROJECT_SOURCE_DIR}/src/kit/sdl/cp932_iconv.cpp)
target_compile_options(webdata PRIVATE ${KIT_QUOTE_INCLUDE})
set(native_cp932_table ${CMAKE_CURRENT_BINARY_DIR}/web/cp932_table.inc)
set(native_glyphs ${CMAKE_CURRENT_BINARY_DIR}/web/glyphs)
add_custom_command(OUTPUT ${native_cp932_table} ${native_glyphs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/web
  COMMAND $<TARGET_FILE:webdata> /usr/share/unifont/unifont_jp.hex ${native_cp932_table}
          ${native_glyphs}
  DEPENDS webdata
  VERBATIM)

# The game's images as the web build carries them, made here by the same tool from the same
# sources.
add_executable(webimages ${PROJECT_SOURCE_DIR}/tools/webimages.cpp
                         ${PROJECT_SOURCE_DIR}/src/kit/sdl/png_libpng.cpp
                         ${PROJECT_SOURCE_DIR}/src/kit/posix/reading.cpp)
target_compile_options(webimages PRIVATE ${KIT_QUOTE_INCLUDE})
target_link_libraries(webimages PRIVATE PNG::PNG)
set(native_carried_images ${CMAKE_CURRENT_BINARY_DIR}/web/img)
file(GLOB native_source_images CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/img/*.png)
set(native_carried)
foreach(image IN LISTS native_source_images)
  get_filename_component(name ${image} NAME_WLE)
  add_custom_command(OUTPUT ${native_carried_images}/${name}.argb
    COMMAND ${CMAKE_COMMAND} -E make_directory ${native_carried_images}
    COMMAND $<TARGET_FILE:webimages> ${image} ${native_carried_images}/${name}.argb
    DEPENDS webimages ${image}
    VERBATIM)
  list(APPEND native_carried ${native_carried_images}/${name}.argb)
endforeach()

add_executable(web_decoder_tests ${CMAKE_CURRENT_LIST_DIR}/decoders_test.cpp
                                 ${PROJECT_SOURCE_DIR}/src/kit/web/carried_image.cpp
                                 ${PROJECT_SOURCE_DIR}/src/kit/web/cp932_table.cpp
                                 ${native_cp932_table} ${native_carried})
target_include_directories(web_decoder_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/web)
target_compile_options(web_decoder_tests PRIVATE ${KIT_QUOTE_INCLUDE})
target_compile_definitions(web_decoder_tests PRIVATE
  QUILLMOSS_WEB_GLYPHS="${native_glyphs}" QUILLMOSS_UNIFONT="/usr/share/unifont/unifont_jp.hex"
  QUILLMOSS_IMAGES="${PROJECT_SOURCE_DIR}/img" QUILLMOSS_CARRIED_IMAGES="${native_carried_images}")
target_link_libraries(web_decoder_tests PRIVATE kit_headless GTest::gtest_main)
add_suite(web_decoder_tests)

# The frames the browser tests compare the site's canvas with (tests/web/run in the web build).
add_executable(web_reference ${CMAKE_CURRENT_LIST_DIR}/reference.cpp)
target_link_libraries(web_reference PRIVATE game kit_headless)
target_include_directories(web_reference PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
