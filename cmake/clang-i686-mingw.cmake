# Cross-compiles for 32-bit Windows with Debian's clang, on the headers and
# libraries of Debian's mingw-w64 packages, linked by lld. The second
# compiler keeps the code from leaning on the first one's quirks.
#
# It is for the product (the quelbrin target). clang 14 and gcc disagree on
# where a member function that returns a class by value gets its result
# address on this target, so code built here crashes when it calls such a
# member compiled into gcc's libstdc++ (std::string::substr, say). The
# product calls none; the simulator and the tests do, and are built with
# gcc (cmake/mingw-w64-i686.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MINGW_TRIPLET i686-w64-mingw32)
set(MINGW_ROOT /usr/${MINGW_TRIPLET})

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLET})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_AR ${MINGW_TRIPLET}-ar)
set(CMAKE_RANLIB ${MINGW_TRIPLET}-ranlib)

# clang 14 cannot read the version of Debian's gcc folder ("12-posix") and
# so finds neither libstdc++ nor libgcc there; both are named here. The
# sysroot keeps the host's /usr/include out of the search.
file(GLOB MINGW_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${MINGW_TRIPLET}/*-posix)
if(NOT MINGW_GCC_DIRS)
    file(GLOB MINGW_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${MINGW_TRIPLET}/*)
endif()
if(NOT MINGW_GCC_DIRS)
    message(FATAL_ERROR "No mingw-w64 gcc runtime under /usr/lib/gcc/${MINGW_TRIPLET}: "
                        "install g++-mingw-w64-i686-posix")
endif()
list(SORT MINGW_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET MINGW_GCC_DIRS 0 MINGW_GCC_DIR)
set(MINGW_CXX_INCLUDE ${MINGW_GCC_DIR}/include/c++)

set(CMAKE_SYSROOT ${MINGW_ROOT})
# gcc's mingw runtime keeps thread-local variables in emulated TLS; code
# that shares them with libstdc++ (std::call_once) must do the same.
set(CMAKE_C_FLAGS_INIT "-fuse-ld=lld -femulated-tls")
set(CMAKE_CXX_FLAGS_INIT
    "-fuse-ld=lld -femulated-tls -isystem ${MINGW_CXX_INCLUDE} -isystem ${MINGW_CXX_INCLUDE}/${MINGW_TRIPLET} -isystem ${MINGW_CXX_INCLUDE}/backward")
# -B makes the link take gcc's crtbegin.o, which registers the unwind
# tables that exceptions need; mingw-w64's own one does not. That libstdc++
# is gcc's posix-threads build and needs winpthread, which gcc's driver
# adds by itself; lld takes the archive wherever it stands.
set(MINGW_LINK_INIT "-B${MINGW_GCC_DIR} -L${MINGW_GCC_DIR} -lwinpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${MINGW_LINK_INIT}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${MINGW_LINK_INIT}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${MINGW_LINK_INIT}")

# windres preprocesses with clang too, not with the mingw gcc it would find.
set(CMAKE_RC_FLAGS_INIT
    "--preprocessor=clang --preprocessor-arg=--target=${MINGW_TRIPLET} --preprocessor-arg=--sysroot=${MINGW_ROOT} --preprocessor-arg=-E --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED")

set(CMAKE_FIND_ROOT_PATH ${MINGW_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
