# Install rules and the Debian package (scripts/package.sh runs CPack on the build folder).
#
#   /usr/bin/ribbota3                      launcher: makes the base database when missing, starts
#   /usr/lib/ribbota3/                     the program, phone-sim, make-base-db, export-data, help/
#   /usr/bin/ribbota3-phone-sim, ...       the tools under the program's name
#   /usr/share/applications/ribbota3.desktop, /usr/share/icons/hicolor/*/apps/ribbota3.*
#   /usr/lib/udev/rules.d/77-ribbota3-phones.rules
set(RIBBOTA_LIBDIR lib/ribbota3)

install(TARGETS ribbota3 phone-sim make-base-db export-data RUNTIME DESTINATION ${RIBBOTA_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help DESTINATION ${RIBBOTA_LIBDIR})
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/ribbota3.sh DESTINATION bin RENAME ribbota3)
foreach(tool phone-sim make-base-db export-data)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${RIBBOTA_LIBDIR}/${tool}
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/ribbota3-${tool}\" SYMBOLIC)")
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ribbota3.desktop DESTINATION share/applications)
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/icons/hicolor DESTINATION share/icons)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/77-ribbota3-phones.rules DESTINATION lib/udev/rules.d)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/ribbota3)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ribbota3)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR kanterra)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Caller ID and customer management with mobile phones")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows who is calling on mobile phones attached by cable (AT commands), says the name,\n\
keeps the call log and the customers in a Firebird database (embedded, or a server on the\n\
LAN). The windows are in Japanese.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "kanterra <support@kanterra.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (libfbclient2, libespeak-ng1, Qt, ...) are found by
# dpkg-shlibdeps; these are loaded at run time: the embedded Firebird engine, the Qt platform
# plugins, the Japanese voice and font, Qt's Japanese texts (file dialogs, text-field menus).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, espeak-ng-data, qt6-qpa-plugins, fonts-ipafont-gothic, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-odbc, firebird3.0-server")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
