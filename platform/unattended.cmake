# unattended family: SETUPKIT_ANSWER, the answer every message box gets without being shown, read
# the same way on both sides; the message box links it.
add_library(sk_unattended STATIC ${CMAKE_CURRENT_LIST_DIR}/common/unattended.cpp)
target_include_directories(sk_unattended PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(sk_unattended PUBLIC sk_winapi PRIVATE sk_base sk_prompt_timeout)
