# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cpack -G DEB` in a release build folder).
#
#   bin/solitaire, bin/klondike-solve
#   share/solitaire/                the generated assets and the deal library
#   share/applications/<id>.desktop the menu entry
#   share/icons/hicolor/.../<id>.*  the icon, at every size and as SVG
#   share/metainfo/<id>.metainfo.xml
#
# The program finds share/solitaire relative to its own folder (KX_INSTALLED_ASSETS), so an
# installed tree can be moved as a whole.

set(KX_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/solitaire.desktop.in
               ${KX_PACKAGING_OUT}/${KX_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/solitaire.metainfo.xml.in
               ${KX_PACKAGING_OUT}/${KX_APP_ID}.metainfo.xml @ONLY)

if(TARGET solitaire)
  install(TARGETS solitaire RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET klondike-solve)
  install(TARGETS klondike-solve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${PROJECT_BINARY_DIR}/assets/ DESTINATION ${KX_INSTALL_ASSETS_DIR}
        PATTERN ".generated" EXCLUDE)
install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        PATTERN ".generated" EXCLUDE)
install(FILES ${KX_PACKAGING_OUT}/${KX_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KX_PACKAGING_OUT}/${KX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME solitaire)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KX Games")
set(CPACK_PACKAGE_CONTACT "${KX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Klondike solitaire with deals proven winnable")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Klondike patience for the desktop: draw one or three, drag or tap play, unlimited undo, "
       "hints, auto-complete, two power-ups, a daily challenge with crowns and medals, "
       "statistics, themes and thirteen languages.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries the programs link (SDL2, SQLite, curl, ...) as found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts are found through fontconfig at run time, so no library pulls them in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-noto-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_GENERATOR DEB)
include(CPack)
