# The native build links with lld where it is installed: a test program links
# in about a third of the time GNU ld takes, and there are many of them.
# The cross build chooses its linker in its toolchain file.
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" QM_LINKER_LLD_WORKS)
if(QM_LINKER_LLD_WORKS)
    add_link_options(-fuse-ld=lld)
endif()
