# The Debian package, built by `cpack` in the build folder (./package does that and runs lintian):
# build/pinlan_<version>_amd64.deb holding what the install rules install under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pinlan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumora")
set(CPACK_PACKAGE_CONTACT "Pinlan maintainers <maintainers@pinlan.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shopping search for the Taobao affiliate programme")
# Debian shows the long description as it is: lines of at most 80 characters, kept here.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Pinlan searches the Taobao open platform's affiliate (taobaoke)\n"
  "programme from the desktop. Type a keyword or pick a category, narrow\n"
  "the search by seller location, sort order, price and seller credit, and\n"
  "page through the results, shown with each seller's credit badge, price\n"
  "and location.\n"
  "\n"
  "Purchases made through the results earn the affiliate account set in the\n"
  "program its commission. With the user's own open-platform app key,\n"
  "secret and ad-zone PID it uses the platform's current affiliate methods.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pinlan.example.com/")
# The libraries' packages come from dpkg-shlibdeps; the font is not linked but the result page
# names it for its Chinese text.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei")
# Links open in the desktop's browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
