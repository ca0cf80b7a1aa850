# Copies Debian's static SQLCipher with every exported symbol renamed
# (sqlite3* -> sqlcx3*, sqlcipher* -> sqlcxp*) and writes a header of #defines
# that maps the public SQLite API names onto the renamed ones.
#
# SQLCipher exports the same sqlite3_* symbols as the system SQLite, which the
# program uses for the user's own database files. Linked side by side, one
# library would silently replace the other. With the renamed copy both live in
# one process; only the program database's backend includes the header.
#
# Called with -DIN= -DOUT_LIB= -DOUT_HEADER= -DNM= -DOBJCOPY=
execute_process(COMMAND "${NM}" -g --defined-only "${IN}"
                OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${IN}")
endif()
string(REPLACE "\n" ";" zeilen "${nm_out}")
set(map "")
set(defines "")
set(gesehen "")
foreach(zeile IN LISTS zeilen)
    if(zeile MATCHES "^[0-9a-fA-F]+ [A-Za-z] ((sqlite3|sqlcipher)[A-Za-z0-9_]*)$")
        set(sym "${CMAKE_MATCH_1}")
        list(FIND gesehen "${sym}" idx)
        if(idx EQUAL -1)
            list(APPEND gesehen "${sym}")
            string(REGEX REPLACE "^sqlite3" "sqlcx3" neu "${sym}")
            string(REGEX REPLACE "^sqlcipher" "sqlcxp" neu "${neu}")
            string(APPEND map "${sym} ${neu}\n")
            string(APPEND defines "#define ${sym} ${neu}\n")
        endif()
    endif()
endforeach()
get_filename_component(out_dir "${OUT_LIB}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
file(WRITE "${out_dir}/sqlcipher_symbole.map" "${map}")
execute_process(COMMAND "${OBJCOPY}" "--redefine-syms=${out_dir}/sqlcipher_symbole.map" "${IN}" "${OUT_LIB}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objcopy failed on ${IN}")
endif()
get_filename_component(hdr_dir "${OUT_HEADER}" DIRECTORY)
file(MAKE_DIRECTORY "${hdr_dir}")
file(WRITE "${OUT_HEADER}" "// Generated at build time: SQLCipher's API under renamed symbols.\n#pragma once\n#define SQLITE_HAS_CODEC 1\n${defines}#include <sqlcipher/sqlite3.h>\n")
