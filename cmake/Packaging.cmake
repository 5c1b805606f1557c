# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (cpack -G DEB, or scripts/package.sh): everything the install rules
# put under the prefix, installed to /usr, its library dependencies found by
# dpkg-shlibdeps from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cardimex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${CARDIMEX_MAKER_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vCard contact converter to CSV, XLSX and XLS")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

string(REGEX REPLACE "^[A-Za-z]+://(www\\.)?([^/:]+).*$" "\\2" _package_domain "${CARDIMEX_MAKER_URL}")
set(CPACK_PACKAGE_CONTACT "${CARDIMEX_MAKER_NAME} <packages@${_package_domain}>")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # cardimex_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CARDIMEX_PRODUCT_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so no binary names them: the window system plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own translations: file dialogs and standard buttons in the language chosen.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, qt6-translations-l10n")
# The synopsis line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Cardimex opens vCard files (2.1, 3.0 and 4.0; UTF-8, UTF-16 or a legacy
8-bit code page), lists the contacts beside a detail form and the file's
raw text, and converts the ticked contacts and fields into a CSV file, an
XLSX workbook, an XLS workbook or clipboard text. Telephone numbers and
postcodes stay text in the workbooks.
.
The package holds the window (cardimex) and the command-line converter
(cardimex-convert), which makes the same table without a window.")

include(CPack)
