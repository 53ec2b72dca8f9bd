# The Windows program's companions: the font beside it in the build folder (so that it runs
# from there as from the zip), and the zip a player unpacks:
#   cmake --build --preset windows --target windows_zip
set(unifont_file /usr/share/unifont/unifont_jp.hex CACHE FILEPATH "The 16-pixel bitmap font (Debian's unifont package)")
set(unifont_licence /usr/share/doc/unifont/copyright CACHE FILEPATH "The font's licence text")
set(mingw_runtime_licence /usr/share/doc/mingw-w64-x86-64-dev/copyright CACHE FILEPATH
    "The licence of the MinGW-w64 runtime (winpthreads, CRT start-up) linked into the program")
set(gcc_runtime_licence /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright CACHE FILEPATH
    "The licence of the GCC runtime (libstdc++, libgcc) linked into the program")
foreach(required IN ITEMS unifont_file unifont_licence mingw_runtime_licence gcc_runtime_licence)
  if(NOT EXISTS "${${required}}")
    message(FATAL_ERROR "${${required}} is missing; install the packages test.sh lists")
  endif()
endforeach()

set(font_beside ${CMAKE_BINARY_DIR}/unifont_jp.hex)
add_custom_command(OUTPUT ${font_beside}
                   COMMAND ${CMAKE_COMMAND} -E copy ${unifont_file} ${font_beside}
                   DEPENDS ${unifont_file}
                   COMMENT "The font beside the program")
add_custom_target(windows_font ALL DEPENDS ${font_beside})

set(zip_name quillmoss-windows-x64)
set(zip_file ${CMAKE_BINARY_DIR}/${zip_name}.zip)
set(stage ${CMAKE_BINARY_DIR}/zip/Quillmoss)
file(GLOB zip_images CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/img/*.png)
add_custom_command(
  OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/img ${stage}/licences
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quillmoss> ${font_beside} ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_images} ${stage}/img
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${unifont_licence} ${stage}/licences/unifont.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${mingw_runtime_licence} ${stage}/licences/mingw-w64-runtime.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${gcc_runtime_licence} ${stage}/licences/gcc-runtime.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
  # File names go in as UTF-8, marked so, whatever the builder's locale ("img/修練.png").
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
          ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip Quillmoss
  DEPENDS quillmoss ${font_beside} ${zip_images} ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
  COMMENT "Packing ${zip_name}.zip")
add_custom_target(windows_zip ALL DEPENDS ${zip_file})
