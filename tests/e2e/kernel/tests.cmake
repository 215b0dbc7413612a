# The Linux USB, HID and input backends on a real kernel, in a qemu guest built at test time
# from Debian's kernel package (build-guest-image.sh), with a USB HID gadget on dummy_hcd
# standing for the touch device and the vivid driver for the camera. One boot runs every guest
# test (guest-tests.sh). Label "e2e-kernel".
set(E2E_KERNEL_DIR ${CMAKE_CURRENT_LIST_DIR})
set(E2E_KERNEL_WORK ${CMAKE_BINARY_DIR}/e2e-kernel)
set(E2E_KERNEL_GUEST ${E2E_KERNEL_WORK}/guest)
# What building and booting the guest takes (scripts/debian-packages.txt lists each).
find_program(E2E_KERNEL_QEMU qemu-system-x86_64 REQUIRED)
find_program(E2E_KERNEL_BUSYBOX busybox REQUIRED)
find_program(E2E_KERNEL_CPIO cpio REQUIRED)

# The touch device's side of the gadget.
add_executable(tessivane_gadget_device ${E2E_KERNEL_DIR}/GadgetDevice.cpp)
target_include_directories(tessivane_gadget_device PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(tessivane_gadget_device)

# The tests that run in the guest.
add_executable(kernel_e2e_tests
    ${E2E_KERNEL_DIR}/KernelLinkE2E.cpp
    ${E2E_KERNEL_DIR}/KernelPointerE2E.cpp
    ${E2E_KERNEL_DIR}/KernelProgramE2E.cpp
    ${E2E_KERNEL_DIR}/KernelCameraE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
target_link_libraries(kernel_e2e_tests PRIVATE tessivane_device platform_testing test_support GTest::gtest)
project_warnings(kernel_e2e_tests)

# The guest sees the build folder only: its scripts, the shipped udev rules and the edition
# lists are copied there.
configure_file(${E2E_KERNEL_DIR}/guest-tests.sh ${E2E_KERNEL_GUEST}/guest-tests.sh COPYONLY)
configure_file(${E2E_KERNEL_DIR}/xorg.conf ${E2E_KERNEL_GUEST}/xorg.conf COPYONLY)
foreach(_rule 70-tessivane.rules 71-tessivane-uinput.rules)
  configure_file(${PROJECT_SOURCE_DIR}/setup/resources/udev/${_rule} ${E2E_KERNEL_GUEST}/${_rule} COPYONLY)
endforeach()
file(GLOB _e2e_kernel_lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/setup/resources/icon/Tessivane/*.plist)
foreach(_list IN LISTS _e2e_kernel_lists)
  get_filename_component(_name ${_list} NAME)
  configure_file(${_list} "${E2E_KERNEL_GUEST}/resources/icon/Tessivane/${_name}" COPYONLY)
endforeach()

# The setup program as installed: its resources in share/tessivane beside bin/, where the guest
# script puts the executable.
file(GLOB_RECURSE _e2e_kernel_resources RELATIVE ${PROJECT_SOURCE_DIR}/setup/resources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/setup/resources/*)
foreach(_resource IN LISTS _e2e_kernel_resources)
  configure_file(${PROJECT_SOURCE_DIR}/setup/resources/${_resource}
                 "${E2E_KERNEL_GUEST}/install/share/tessivane/${_resource}" COPYONLY)
endforeach()

add_test(NAME e2e_kernel_image
         COMMAND sh ${E2E_KERNEL_DIR}/build-guest-image.sh ${E2E_KERNEL_WORK}/cache ${E2E_KERNEL_DIR})
set_tests_properties(e2e_kernel_image PROPERTIES
    LABELS e2e-kernel TIMEOUT 600 FIXTURES_SETUP e2e_kernel_image)

add_test(NAME e2e_kernel_guest
         COMMAND sh ${E2E_KERNEL_DIR}/run-guest.sh ${CMAKE_BINARY_DIR} ${E2E_KERNEL_WORK}/cache/image guest
                 ${E2E_KERNEL_GUEST}/guest-tests.sh $<TARGET_FILE:kernel_e2e_tests>
                 $<TARGET_FILE:tessivane_gadget_device> ${E2E_KERNEL_GUEST}
                 $<TARGET_FILE:Tessivane> $<TARGET_FILE:camera_probe>)
# The probe, a probed KVM guest that fails (90 s) and its run under TCG (420 s, ample for a
# busy machine) fit in.
set_tests_properties(e2e_kernel_guest PROPERTIES
    LABELS e2e-kernel TIMEOUT 600 FIXTURES_REQUIRED e2e_kernel_image PROCESSORS 2)

# The accelerator choice of run-guest.sh, with a stand-in qemu (no kernel needed).
add_test(NAME e2e_kernel_accelerator COMMAND sh ${E2E_KERNEL_DIR}/accel-test.sh ${E2E_KERNEL_DIR})
set_tests_properties(e2e_kernel_accelerator PROPERTIES LABELS e2e-kernel TIMEOUT 600)
