# Installing Stampwise like a desktop program, and the Debian package made from that install.
#
# The layout must match what ProgramPaths looks for in an installed copy: the executables in
# <prefix>/bin and the read-only resources (Data/, Example/, Complete.wav, Manual/) in
# <prefix>/share/stampwise, found as <executable's folder>/../share/stampwise. The folder names
# are therefore fixed here rather than taken from GNUInstallDirs.

set(SW_INSTALL_BINDIR bin)
set(SW_INSTALL_RESOURCEDIR share/stampwise)
set(SW_BUILD_PROGRAM_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# The desktop files as installed, in the build tree (the tests validate these very files).
configure_file(${CMAKE_SOURCE_DIR}/data/desktop/${SW_APP_ID}.desktop ${SW_DESKTOP_DIR}/${SW_APP_ID}.desktop COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/desktop/${SW_APP_ID}.metainfo.xml.in
               ${SW_DESKTOP_DIR}/${SW_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/desktop/${SW_APP_ID}.mime.xml ${SW_DESKTOP_DIR}/${SW_APP_ID}.xml COPYONLY)

# Executables: the command-line tool, and the windowed program once its target exists.
install(TARGETS stampwise-cli RUNTIME DESTINATION ${SW_INSTALL_BINDIR})
if(TARGET stampwise)
  install(TARGETS stampwise RUNTIME DESTINATION ${SW_INSTALL_BINDIR})
endif()

# Read-only resources, made at build time in the program folder of the build tree. The user's
# category (Example/User) is never installed: it lives in the user's own data folder.
install(DIRECTORY ${SW_BUILD_PROGRAM_DIR}/Data DESTINATION ${SW_INSTALL_RESOURCEDIR})
install(DIRECTORY ${SW_BUILD_PROGRAM_DIR}/Example DESTINATION ${SW_INSTALL_RESOURCEDIR}
        PATTERN User EXCLUDE)
install(FILES ${SW_BUILD_PROGRAM_DIR}/Complete.wav DESTINATION ${SW_INSTALL_RESOURCEDIR})
# The HTML manual, when the build made one.
install(DIRECTORY ${SW_BUILD_PROGRAM_DIR}/Manual DESTINATION ${SW_INSTALL_RESOURCEDIR} OPTIONAL)

# Desktop integration: launcher, icon, software catalogue entry, project file type.
install(FILES ${SW_DESKTOP_DIR}/${SW_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/${SW_APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)
install(DIRECTORY ${SW_DESKTOP_DIR}/icons/hicolor DESTINATION share/icons)
install(FILES ${SW_DESKTOP_DIR}/${SW_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${SW_DESKTOP_DIR}/${SW_APP_ID}.xml DESTINATION share/mime/packages)

# cpack -G DEB (or plain cpack) in the build folder makes stampwise_<version>_<arch>.deb. The
# package's triggers of the desktop, MIME and icon databases run the updates on installation.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stampwise)
set(CPACK_PACKAGE_VENDOR "The Stampwise developers")
set(CPACK_PACKAGE_CONTACT "The Stampwise developers <stampwise@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "burn watermarks into many videos at once")
set(CPACK_PACKAGE_DESCRIPTION
    "Stampwise puts keyframed text, picture and shape watermarks and whole-frame effects on videos\n"
    "and re-encodes them in a batch, with a preview player and a command-line tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# Loaded at run time rather than linked: more picture formats, and the fonts the pictures and the
# default text layer were drawn with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, fonts-dejavu-core, fonts-liberation2")
if(TARGET stampwise)
  # The windowed program needs a platform plugin (X11 or Wayland).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
include(CPack)
