# Every third-party package the project builds against, found once.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network WebSockets Svg SvgWidgets
             Multimedia DBus Concurrent Test HttpServer)
find_package(QCoro6 REQUIRED COMPONENTS Core Network WebSockets DBus)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Qt6Keychain REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(Protobuf REQUIRED)
find_package(PkgConfig REQUIRED)
# AES-GCM of the local store (the process maps libgcrypt anyway).
pkg_check_modules(GCRYPT REQUIRED IMPORTED_TARGET libgcrypt)
pkg_check_modules(GST REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-webrtc-1.0 gstreamer-sdp-1.0)
# Animated stickers of the chat (Lottie, gzipped on the wire).
pkg_check_modules(RLOTTIE REQUIRED IMPORTED_TARGET rlottie)
find_package(ZLIB REQUIRED)

find_library(PHONENUMBER_LIB phonenumber REQUIRED)
find_path(PHONENUMBER_INCLUDE phonenumbers/phonenumberutil.h REQUIRED)
add_library(telvana_phonenumber INTERFACE)
target_link_libraries(telvana_phonenumber INTERFACE ${PHONENUMBER_LIB} protobuf::libprotobuf)
target_include_directories(telvana_phonenumber INTERFACE ${PHONENUMBER_INCLUDE})

if(TELVANA_BUILD_TESTS OR TELVANA_BUILD_BENCH)
  find_package(GTest REQUIRED)
endif()
if(TELVANA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
