# Run by cpack on the staged files before it packs them: a Debian package keeps the programs of
# games in /usr/games. The images stay in /usr/share/quillmoss, which is ../share/quillmoss
# seen from there too.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
  file(MAKE_DIRECTORY "${usr}/games")
  file(RENAME "${usr}/bin/quillmoss" "${usr}/games/quillmoss")
  file(REMOVE_RECURSE "${usr}/bin")
endif()
