# The Debian package (`make package`, or `cpack -G DEB` in a build directory): the binary, its manual
# page and bash, zsh and fish completions generated from the binary at build time, the rule pages and
# the configuration reference under /usr/share/doc/tovik. Dependencies are computed by dpkg-shlibdeps.

set(TOVIK_DIST_DIR ${CMAKE_CURRENT_BINARY_DIR}/dist)
set(TOVIK_DIST_FILES ${TOVIK_DIST_DIR}/tovik.1.gz ${TOVIK_DIST_DIR}/tovik.bash ${TOVIK_DIST_DIR}/_tovik
                     ${TOVIK_DIST_DIR}/tovik.fish)
add_custom_command(
  OUTPUT ${TOVIK_DIST_FILES}
  COMMAND ${CMAKE_COMMAND} -DTOVIK=$<TARGET_FILE:tovik> -DOUT=${TOVIK_DIST_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/generate_dist.cmake
  DEPENDS tovik ${PROJECT_SOURCE_DIR}/cmake/generate_dist.cmake
  COMMENT "Generating the manual page and shell completions"
  VERBATIM)
add_custom_target(tovik_dist ALL DEPENDS ${TOVIK_DIST_FILES})

# The Debian changelog and copyright files every package carries.
string(TIMESTAMP TOVIK_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TOVIK_PACKAGE_MAINTAINER "tovik developers <tovik-dev@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")
# A version without a Debian revision makes a native package, whose changelog is changelog.gz.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${TOVIK_DIST_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${TOVIK_DIST_DIR}/changelog)

include(GNUInstallDirs)
install(FILES ${TOVIK_DIST_DIR}/tovik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TOVIK_DIST_DIR}/tovik.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME tovik)
install(FILES ${TOVIK_DIST_DIR}/_tovik DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${TOVIK_DIST_DIR}/tovik.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
set(TOVIK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tovik)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
        ${TOVIK_DIST_DIR}/changelog.gz DESTINATION ${TOVIK_DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/rules ${PROJECT_SOURCE_DIR}/docs/reference DESTINATION ${TOVIK_DOC_DIR}
        FILES_MATCHING PATTERN "*.md")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tovik developers")
set(CPACK_PACKAGE_CONTACT ${TOVIK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Markdown convention and linter for project documentation")
set(CPACK_PACKAGE_DESCRIPTION
    "tovik checks the Markdown documentation of a repository for prose that
misleads later readers: statements of current state that will go stale,
leftovers of an assistant's conversation, pointers that point nowhere,
broken local links and anchors, and content kept in several places. It
prints text, JSON, SARIF or GitHub workflow annotations, and can check
only what a Git change touched.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TOVIK_REPOSITORY_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS git)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The package test: build the package from this build tree, inspect it, and install it when root.
if(TOVIK_BUILD_TESTS)
  add_test(NAME package COMMAND ${PROJECT_SOURCE_DIR}/tests/package/package_test.sh ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()

# The GitHub Action and the sample workflows against an action and workflow schema validator.
if(TOVIK_BUILD_TESTS)
  add_test(NAME action COMMAND ${PROJECT_SOURCE_DIR}/tests/action/validate_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(action PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
