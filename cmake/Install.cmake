# `cmake --install BUILD [--prefix PREFIX]`: the programs in bin/, the game's settings files in
# share/frogjump/assets (where the installed game looks for them), the browser build in
# share/frogjump/web (for --web-root), the systemd unit and the docs.
include(GNUInstallDirs)

set(frogjump_web_files frogjump.js frogjump.wasm frogjump.js.gz frogjump.wasm.gz index.html)

if(EMSCRIPTEN)
  # The browser build installs itself.
  list(TRANSFORM frogjump_web_files PREPEND ${PROJECT_BINARY_DIR}/app/frogjump/)
  install(FILES ${frogjump_web_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/frogjump/web)
  return()
endif()

install(TARGETS frogjump frogjump-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES assets/ads.json assets/online.json DESTINATION ${CMAKE_INSTALL_DATADIR}/frogjump/assets)
install(FILES deploy/frogjump-server.service DESTINATION lib/systemd/system)
install(FILES deploy/server.env DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES README.md docs/operating.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The browser build of this source tree (preset `web`), when it was built: it is a build of its
# own, with Emscripten.
set(frogjump_web_build ${PROJECT_SOURCE_DIR}/build/web/app/frogjump)
list(TRANSFORM frogjump_web_files PREPEND ${frogjump_web_build}/)
install(CODE "
  if(EXISTS \"${frogjump_web_build}/frogjump.wasm\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/frogjump/web\"
      TYPE FILE FILES ${frogjump_web_files})
  endif()")
