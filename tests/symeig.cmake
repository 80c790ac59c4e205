# The library's own symmetric eigensolver against newmat's EigenValues.

add_executable(symeig_tests symeig_test.cpp)
# symeig.h is internal to the library; reached through its include directory.
target_link_libraries(symeig_tests PRIVATE cmaes_ls GTest::gtest_main)
gtest_discover_tests(symeig_tests TEST_PREFIX symeig. DISCOVERY_TIMEOUT 60)
