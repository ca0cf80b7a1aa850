# Install rules and the Debian package (CPack's DEB generator).
#
#   bin/kontoflux, bin/kontoflux-cli
#   share/kontoflux/DB/Daten.mdb                  the shipped database, read-only:
#                                                 the template of each user's copy
#   share/kontoflux/Hilfe/Benutzerhandbuch.pdf
#   share/applications/, share/metainfo/, share/icons/hicolor/NxN/apps/, share/man/man1/
#
# The program finds share/kontoflux relative to its own folder
# (KONTOFLUX_DATEN_RELATIV, see CMakeLists.txt), so the tree works wherever it
# is unpacked. scripts/paket-bauen.sh builds the package.

# The program's name towards the desktop, written down once in konstanten.h.
file(STRINGS "${CMAKE_SOURCE_DIR}/src/platform/konstanten.h" _id REGEX "QString AnwendungsId")
string(REGEX MATCH "\"([^\"]+)\"" _id "${_id}")
set(KONTOFLUX_APP_ID "${CMAKE_MATCH_1}")
if(NOT KONTOFLUX_APP_ID)
    message(FATAL_ERROR "AnwendungsId fehlt in konstanten.h")
endif()
set(_paket "${CMAKE_SOURCE_DIR}/paket")
set(_erzeugt "${CMAKE_BINARY_DIR}/paket-dateien")

# The maker's web site: the default of the settings' key, written down once there.
file(STRINGS "${CMAKE_SOURCE_DIR}/src/platform/settings/schluessel.h" _webseite REGEX "Schluessel Webseite")
string(REGEX MATCH "https?://[^\"]+" KONTOFLUX_WEBSEITE "${_webseite}")
if(NOT KONTOFLUX_WEBSEITE)
    message(FATAL_ERROR "Die Webseite des Herstellers fehlt in schluessel.h")
endif()

set(KONTOFLUX_PAKET_BETREUER "Tarvo Software Entwicklung <kontoflux@example.invalid>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

install(TARGETS kontoflux kontoflux-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${KONTOFLUX_APP_DIR}/DB/Daten.mdb" DESTINATION "${KONTOFLUX_DATEN_DIR}/DB"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES "${KONTOFLUX_APP_DIR}/Hilfe/Benutzerhandbuch.pdf" DESTINATION "${KONTOFLUX_DATEN_DIR}/Hilfe")

foreach(_groesse 16 32 48 64)
    install(FILES "${CMAKE_SOURCE_DIR}/resources/icons/programm-${_groesse}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_groesse}x${_groesse}/apps"
            RENAME "${KONTOFLUX_APP_ID}.png")
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/resources/icons/programm.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps" RENAME "${KONTOFLUX_APP_ID}.png")

configure_file("${_paket}/kontoflux.desktop.in" "${_erzeugt}/${KONTOFLUX_APP_ID}.desktop" @ONLY)
install(FILES "${_erzeugt}/${KONTOFLUX_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
configure_file("${_paket}/kontoflux.metainfo.xml.in" "${_erzeugt}/${KONTOFLUX_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${_erzeugt}/${KONTOFLUX_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# Manual pages, compressed as Debian wants them (gzip -9n: no name, no time).
foreach(_seite kontoflux kontoflux-cli)
    add_custom_command(
        OUTPUT "${_erzeugt}/${_seite}.1.gz"
        COMMAND ${CMAKE_COMMAND} -E copy "${_paket}/${_seite}.1" "${_erzeugt}/${_seite}.1"
        COMMAND gzip -9nf "${_erzeugt}/${_seite}.1"
        DEPENDS "${_paket}/${_seite}.1"
        COMMENT "Compressing the manual page ${_seite}.1"
        VERBATIM)
    list(APPEND _seiten "${_erzeugt}/${_seite}.1.gz")
endforeach()
add_custom_target(handbuchseiten ALL DEPENDS ${_seiten})
install(FILES ${_seiten} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The copyright notice, with the one of the SQLCipher copy bound into the programs.
configure_file("${_paket}/copyright.in" "${_erzeugt}/copyright" @ONLY)
find_file(KONTOFLUX_SQLCIPHER_COPYRIGHT copyright PATHS /usr/share/doc/libsqlcipher-dev NO_DEFAULT_PATH)
if(KONTOFLUX_SQLCIPHER_COPYRIGHT)
    file(READ "${KONTOFLUX_SQLCIPHER_COPYRIGHT}" _sqlcipher)
    file(APPEND "${_erzeugt}/copyright" "${_sqlcipher}")
endif()
install(FILES "${_erzeugt}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/kontoflux")

# Only in the Debian package: its changelog, compressed as Debian wants it
# (gzip -9n), added to the staged tree before it is packed.
configure_file("${_paket}/changelog.in" "${_erzeugt}/changelog" @ONLY)
file(WRITE "${_erzeugt}/debian-dateien.cmake" "
set(_doc \"\${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/kontoflux\")
file(MAKE_DIRECTORY \"\${_doc}\")
execute_process(COMMAND gzip -9nc \"${_erzeugt}/changelog\" OUTPUT_FILE \"\${_doc}/changelog.gz\" COMMAND_ERROR_IS_FATAL ANY)
")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kontoflux")
set(CPACK_PACKAGE_VENDOR "Tarvo Software Entwicklung")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KONTOFLUX_PAKET_BETREUER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SEPA-Umstellung: IBAN und BIC aus Bankleitzahl und Kontonummer")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${_erzeugt}/debian-dateien.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KONTOFLUX_PAKET_BETREUER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KONTOFLUX_WEBSEITE}")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents this body
# and turns its empty line into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kontoflux stellt deutsche Zahlungsdaten auf SEPA um. Das Programm liest
Bankleitzahl und Kontonummer aus einer eigenen Datenbank (SQLite-Datei,
ODBC-Datenquelle oder ODBC-Verbindungszeichenfolge), ermittelt BIC und
Bankname aus der mitgelieferten Bankleitzahlentabelle, bildet die deutsche
IBAN und schreibt die Ergebnisse auf Wunsch in die Tabelle zurück.

Enthalten sind das Programm mit Fenstern, das Befehlszeilenprogramm
kontoflux-cli und das Benutzerhandbuch.")
# The shared libraries the programs link, found by dpkg-shlibdeps, plus what
# they load at run time without linking it: Qt's German texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# Opening the manual and the web site goes through the desktop's xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
