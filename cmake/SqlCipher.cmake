# Provides the imported target sqlcipher_renamed: Debian's libsqlcipher.a with
# its symbols renamed (see sqlcipher_umbenennen.cmake), plus the header
# sqlcipher_renamed.h that maps the SQLite API names onto it.
find_library(SQLCIPHER_STATIC NAMES libsqlcipher.a REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
set(_sqlcx_dir "${CMAKE_BINARY_DIR}/sqlcipher")
set(_sqlcx_lib "${_sqlcx_dir}/libsqlcx3.a")
set(_sqlcx_hdr "${_sqlcx_dir}/include/sqlcipher_renamed.h")
add_custom_command(
    OUTPUT "${_sqlcx_lib}" "${_sqlcx_hdr}"
    COMMAND "${CMAKE_COMMAND}" -DIN=${SQLCIPHER_STATIC} -DOUT_LIB=${_sqlcx_lib} -DOUT_HEADER=${_sqlcx_hdr}
            -DNM=${CMAKE_NM} -DOBJCOPY=${CMAKE_OBJCOPY} -P "${CMAKE_SOURCE_DIR}/cmake/sqlcipher_umbenennen.cmake"
    DEPENDS "${SQLCIPHER_STATIC}" "${CMAKE_SOURCE_DIR}/cmake/sqlcipher_umbenennen.cmake"
    COMMENT "Renaming SQLCipher symbols")
add_custom_target(sqlcipher_renamed_gen DEPENDS "${_sqlcx_lib}" "${_sqlcx_hdr}")
file(MAKE_DIRECTORY "${_sqlcx_dir}/include")
add_library(sqlcipher_renamed STATIC IMPORTED GLOBAL)
set_target_properties(sqlcipher_renamed PROPERTIES
    IMPORTED_LOCATION "${_sqlcx_lib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_sqlcx_dir}/include"
    INTERFACE_LINK_LIBRARIES "OpenSSL::Crypto;pthread;dl;m")
add_dependencies(sqlcipher_renamed sqlcipher_renamed_gen)
