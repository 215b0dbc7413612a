# The committed edition lists match their generator (needs python3).
find_program(PYTHON3_FOR_LISTS python3 REQUIRED)
add_test(NAME tessivane_edition_lists_generated
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_generated_lists.sh ${PROJECT_SOURCE_DIR})
