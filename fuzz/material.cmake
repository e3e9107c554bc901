# ZTMA material libraries and single material records.
vi_add_fuzzer(fuzz_ztma SOURCES ${CMAKE_SOURCE_DIR}/tests/materials_format/fuzz_ztma.cpp LIBS vi_material_format)
