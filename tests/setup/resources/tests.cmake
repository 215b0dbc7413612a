# The committed edition lists match their generator (needs python3).
find_program(PYTHON3_FOR_LISTS python3 REQUIRED)
add_test(NAME tessivane_edition_lists_generated
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_generated_lists.sh ${PROJECT_SOURCE_DIR})

# The string tables and the pictures match their generators.
add_test(NAME tessivane_texts_generated
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_generated_resources.sh ${PROJECT_SOURCE_DIR}
                 generate_setup_texts.py)
add_test(NAME tessivane_images_generated
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_generated_resources.sh ${PROJECT_SOURCE_DIR}
                 generate_setup_images.py)

# The gain-table files match their generator.
add_test(NAME tessivane_gain_tables_generated
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_generated_resources.sh ${PROJECT_SOURCE_DIR}
                 generate_gain_tables.py)
