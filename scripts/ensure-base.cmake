# Creates the word base BASE with the tool NEWBASE when it does not exist yet, filled
# from the word exchange file STARTER when one is given. An existing base is never touched.
if(NOT EXISTS "${BASE}")
    if(STARTER)
        execute_process(COMMAND "${NEWBASE}" "${BASE}" --starter "${STARTER}" RESULT_VARIABLE rc)
    else()
        execute_process(COMMAND "${NEWBASE}" "${BASE}" RESULT_VARIABLE rc)
    endif()
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "could not create ${BASE}")
    endif()
    message(STATUS "created ${BASE}")
endif()
