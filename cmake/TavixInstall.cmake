# What `cmake --install` and the Debian package (CPack) install: the program, its web-process
# extension where the program looks for it, the bundle's resources, and the desktop integration.
# Every installed path is relative to the install prefix, and so is what the program looks up
# (platform/bundle/install_location.h), so a package built for any prefix works. The files are
# listed one by one: what a development run writes beside them in the build tree (a development
# bundle, a proxy address, benchmark bundles) is never installed.
include(GNUInstallDirs)

set(TAVIX_APP_ID com.tavix.app)

install(TARGETS tavix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tavix_webext LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tavix/web-extensions
 )
install(FILES ${TAVIX_GENERATED_BUNDLE_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tavix)

configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/${TAVIX_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/desktop/${TAVIX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/${TAVIX_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/${TAVIX_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${TAVIX_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package: `cpack -G DEB` in the build folder (see README.md).
set(CPACK_PACKAGE_NAME tavix)
set(CPACK_PACKAGE_VENDOR "Tavix")
set(CPACK_PACKAGE_CONTACT "Tavix <support@tavix.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Prepares online job applications for review")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries it links come from dpkg-shlibdeps; these are loaded at run time instead: TLS for
# https pages, the fonts pages are drawn with, the icon theme, the text recogniser of screenshots
# with its English model (opened when the first screenshot is read), and a keyring for the sign-in
# token.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "glib-networking, fonts-dejavu-core, hicolor-icon-theme, libtesseract5, liblept5, tesseract-ocr-eng")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
# The package carries the program without its debugging symbols (the build keeps them).
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
