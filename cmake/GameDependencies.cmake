# Third-party libraries, found once for the whole tree. Only engine/ links
# the platform libraries; game code sees them through engine/ interfaces.
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(box2d REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(IMGUI IMPORTED_TARGET imgui)

if(GAME_TESTS)
  find_package(GTest REQUIRED)
  # The loopback test server speaks https with a certificate made at run time.
  find_package(OpenSSL REQUIRED)
  include(GoogleTest)
endif()
if(GAME_BENCH)
  find_package(benchmark REQUIRED)
endif()
