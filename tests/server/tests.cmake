quibo_test(test_server_store LABEL db SOURCES server/test_server_store.cpp LIBS server_core)
quibo_test(test_server LABEL net SOURCES server/test_server.cpp LIBS client_transport protocol questions)
add_dependencies(test_server quibo-server)
target_compile_definitions(test_server PRIVATE QUIBO_SERVER="$<TARGET_FILE:quibo-server>")
# The server loads no library of the desktop: no Qt, no Firebird, no sound or film.
add_test(NAME server_libraries
  COMMAND sh -c "! ldd \"$1\" | grep -i 'qt\\|fbclient\\|SDL\\|vorbis\\|avcodec'" sh $<TARGET_FILE:quibo-server>)
set_tests_properties(server_libraries PROPERTIES LABELS unit)
quibo_test(test_match LABEL net SOURCES server/test_match.cpp LIBS protocol questions rules)
add_dependencies(test_match quibo-server)
target_compile_definitions(test_match PRIVATE QUIBO_SERVER="$<TARGET_FILE:quibo-server>")
# The question clock's cases wait out most of a minute of real time each: a test of their own,
# labelled slow, that runs beside the others.
set_property(TEST test_match APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-MatchClock.*")
add_test(NAME test_match_clock COMMAND test_match --gtest_filter=MatchClock.*)
set_tests_properties(test_match_clock PROPERTIES LABELS "net;slow" TIMEOUT 900)
quibo_test(test_server_offer LABEL net SOURCES server/test_server_offer.cpp
  LIBS releases protocol questions PkgConfig::LIBARCHIVE)
add_dependencies(test_server_offer quibo-server)
find_program(QUIBO_OPENSSL_PROGRAM openssl REQUIRED)
target_compile_definitions(test_server_offer PRIVATE QUIBO_SERVER="$<TARGET_FILE:quibo-server>"
  OPENSSL_PROGRAM="${QUIBO_OPENSSL_PROGRAM}")
quibo_test(test_server_operator LABEL net SOURCES server/test_server_operator.cpp LIBS server_core protocol)
add_dependencies(test_server_operator quibo-server)
target_compile_definitions(test_server_operator PRIVATE QUIBO_SERVER="$<TARGET_FILE:quibo-server>")
quibo_test(test_match_rules LABEL unit SOURCES server/test_match_rules.cpp LIBS server_core)
quibo_test(test_server_abuse LABEL net SOURCES server/test_server_abuse.cpp LIBS protocol questions)
add_dependencies(test_server_abuse quibo-server)
target_compile_definitions(test_server_abuse PRIVATE QUIBO_SERVER="$<TARGET_FILE:quibo-server>")
# Account and room servers as processes of their own on a PostgreSQL cluster the test starts.
quibo_test(test_server_cluster LABEL net SOURCES server/test_server_cluster.cpp LIBS protocol questions)
add_dependencies(test_server_cluster quibo-server)
target_compile_definitions(test_server_cluster PRIVATE QUIBO_SERVER="$<TARGET_FILE:quibo-server>")
