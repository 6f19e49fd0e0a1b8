# The `quibo` command the game's package installs, run as a real shell script.
quibo_test(test_launcher LABEL unit SOURCES packaging/test_launcher.cpp)

# Run by tests/packaging/check.sh against the installed server; not a test of the build.
add_executable(installed_server packaging/installed_server.cpp)
target_link_libraries(installed_server PRIVATE client_transport protocol questions GTest::gtest GTest::gtest_main)
target_include_directories(installed_server PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(installed_server PRIVATE QUIBO_SERVER="/usr/bin/quibo-server")
