// built-in font: to be written
