# The Debian package: `cpack -G DEB` in the build folder makes satlook_<version>_<arch>.deb from
# what `cmake --install` installs, under /usr. Its dependencies come from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME satlook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelmor Technology")
set(CPACK_PACKAGE_CONTACT "Zelmor Technology <satlook@zelmor.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "field test utility for serial GPS receivers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Satlook opens a serial port at a chosen baud rate, or finds the receiver's
port and rate by itself, reads the NMEA 0183 text the receiver sends and shows
the decoded fix: date, time, speed, course, position, altitude, PDOP, a sky
plot and signal bars.
.
The package also holds satlook-decode (NMEA files to JSON Lines),
satlook-monitor (the receiver link on the command line), satlook-sim (a
simulated receiver on a pseudo-terminal) and satlook-bench (start campaigns
over several receivers, with an HTML report).")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.zelmor.example/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)

# Debian's copyright file and changelog (compressed, as policy asks) beside the package's files.
set(SATLOOK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/satlook)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${SATLOOK_DOC_DIR})
