// stroked font: to be written
