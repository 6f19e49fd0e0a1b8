# filled by the sounds generator
