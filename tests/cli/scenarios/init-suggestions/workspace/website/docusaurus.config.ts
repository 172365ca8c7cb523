export default {title: "Example"};
