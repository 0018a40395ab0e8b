// emulated extended precision: to be written
