# filled by the pictures generator
