# `cmake --install . --component servers` and `cpack` (a .deb): the two servers, their
# systemd units, example settings and the operator's notes. The client and tests are not packaged.
include(GNUInstallDirs)

install(TARGETS zorvanes-web zorvanes-realtime RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT servers)
install(FILES ${PROJECT_SOURCE_DIR}/deploy/systemd/zorvanes-web.service
              ${PROJECT_SOURCE_DIR}/deploy/systemd/zorvanes-realtime@.service
        DESTINATION lib/systemd/system COMPONENT servers)
install(FILES ${PROJECT_SOURCE_DIR}/deploy/config/web.toml ${PROJECT_SOURCE_DIR}/deploy/config/realtime-1.toml
              ${PROJECT_SOURCE_DIR}/deploy/haproxy/haproxy.cfg
        DESTINATION ${CMAKE_INSTALL_DOCDIR}-servers/examples COMPONENT servers)
install(FILES ${PROJECT_SOURCE_DIR}/docs/operations.md DESTINATION ${CMAKE_INSTALL_DOCDIR}-servers COMPONENT servers)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvanes)
set(CPACK_PACKAGE_VENDOR "Zorvanes")
set(CPACK_PACKAGE_CONTACT "Zorvanes operators <ops@zorvanes.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zorvanes room server and web backend")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL servers)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_SERVERS_PACKAGE_NAME zorvanes-servers)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared libraries the binaries link (ENet, libpq, libsodium, ...) become dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_SERVERS_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/deploy/debian/postinst)
set(CPACK_STRIP_FILES ON)
include(CPack)
