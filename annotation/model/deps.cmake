# The drawing model: archives are read with pugixml.
find_package(pugixml 1.13 REQUIRED)
target_link_libraries(${TARGET} PRIVATE pugixml::pugixml)
