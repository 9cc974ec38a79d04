# Install rules and the Debian package (scripts/package.sh runs CPack on the build folder).
#
#   /usr/bin/ribbota3                      launcher: makes the base database when missing, starts
#   /usr/lib/ribbota3/                     the program, phone-sim, make-base-db, export-data, help
#   /usr/share/ribbota3/help/              the user manual with its pictures (help is a link)
#   /usr/bin/ribbota3-phone-sim, ...       the tools under the program's name
#   /usr/share/applications/ribbota3.desktop, /usr/share/icons/hicolor/*/apps/ribbota3.*
#   /usr/share/metainfo/invalid.kanterra.ribbota3.metainfo.xml   software centres
#   /usr/share/man/man1/, /usr/share/man/ja/man1/   a manual page for every command
#   /usr/share/doc/ribbota3/               copyright, changelog.Debian.gz, README, protocols
#   /usr/share/lintian/overrides/ribbota3  tags that do not apply, each with its reason
#   /usr/lib/udev/rules.d/77-ribbota3-phones.rules
set(RIBBOTA_LIBDIR lib/ribbota3)

install(TARGETS ribbota3 phone-sim make-base-db export-data RUNTIME DESTINATION ${RIBBOTA_LIBDIR})
# The manual as built (the pages and the window pictures of scripts/manual-shots.sh) is
# architecture-independent data in /usr/share/ribbota3/help; the program finds it next to
# itself, through the link /usr/lib/ribbota3/help.
install(DIRECTORY ${CMAKE_BINARY_DIR}/help DESTINATION share/ribbota3)
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${RIBBOTA_LIBDIR}\")
  file(CREATE_LINK ../../share/ribbota3/help
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${RIBBOTA_LIBDIR}/help\" SYMBOLIC)")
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
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ribbota3.metainfo.xml DESTINATION share/metainfo
        RENAME invalid.kanterra.ribbota3.metainfo.xml)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/protocols.md
              ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION share/doc/ribbota3)

# Debian wants the changelog and the manual pages compressed, without a time stamp (gzip -n).
set(RIBBOTA_DEB_RELEASE 1)
set(RIBBOTA_DEB_VERSION ${PROJECT_VERSION}-${RIBBOTA_DEB_RELEASE})
set(pkg_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${pkg_out}/changelog.Debian @ONLY)
set(gz_files ${pkg_out}/changelog.Debian.gz)
add_custom_command(OUTPUT ${pkg_out}/changelog.Debian.gz
  COMMAND gzip -9nc ${pkg_out}/changelog.Debian > ${pkg_out}/changelog.Debian.gz
  DEPENDS ${pkg_out}/changelog.Debian VERBATIM)
set(commands ribbota3 ribbota3-phone-sim ribbota3-make-base-db ribbota3-export-data)
foreach(lang en ja)
  set(mansrc ${CMAKE_CURRENT_LIST_DIR}/man)
  set(manout ${pkg_out}/man/${lang})
  if(lang STREQUAL ja)
    set(mansrc ${mansrc}/ja)
    set(mandest share/man/ja/man1)
  else()
    set(mandest share/man/man1)
  endif()
  foreach(cmd ${commands})
    add_custom_command(OUTPUT ${manout}/${cmd}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${manout}
      COMMAND gzip -9nc ${mansrc}/${cmd}.1 > ${manout}/${cmd}.1.gz
      DEPENDS ${mansrc}/${cmd}.1 VERBATIM)
    list(APPEND gz_files ${manout}/${cmd}.1.gz)
    install(FILES ${manout}/${cmd}.1.gz DESTINATION ${mandest})
  endforeach()
endforeach()
add_custom_target(package_docs ALL DEPENDS ${gz_files})
install(FILES ${pkg_out}/changelog.Debian.gz DESTINATION share/doc/ribbota3)
# Tags that do not apply to this package, each with its reason.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME ribbota3)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ribbota3)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR kanterra)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "caller ID and customer management with mobile phones")
# Every line of the long description fits in 80 columns (lintian).
set(CPACK_PACKAGE_DESCRIPTION
    "Shows who is calling on mobile phones attached by cable (AT commands), says\n\
the caller's name and keeps the call log, customers, phone book and reception\n\
records in a Firebird database (embedded, or a server shared on the LAN).\n\
The windows and the user manual are in Japanese.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${RIBBOTA_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kanterra.invalid/ribbota3/")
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
    "firebird3.0-server-core, espeak-ng-data, qt6-qpa-plugins, qt6-translations-l10n, fonts-ipafont-gothic")
# xdg-utils opens the manual (and maps, mail, linked URLs) in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-odbc, firebird3.0-server, ofono")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
